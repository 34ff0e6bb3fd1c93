// The stepped loops against the smooth ones: each gallery case is drawn twice, once stepped on a
// fake clock as the running pet draws it and once as a copy whose loops are set to the same
// moment of the smooth animation, and every part of the two is compared at many instants.
import assert from "node:assert/strict";
import { test } from "node:test";
import { galleryForThisFile, openGallery } from "./support.mjs";

const gallery = galleryForThisFile();
// The running pet's limit of changes a second (see the loop stepper).
const STEPPED_CHANGE_LIMIT = 16;
const POSITION_TOLERANCE_PX = 0.5;
const OPACITY_TOLERANCE = 0.02;
// An uneven spacing, so that the instants do not fall on the same moments of every cycle.
const SAMPLE_MS = 27.3;
const SAMPLES = 240;

// Runs in the page: copies the case's pet beside it, holding the copy's loops still, and names
// each part of both so that they can be compared.
function makeSmoothCopy(id) {
  const stepped = document.querySelector(`[data-case="${id}"] .gallery__pet`);
  const copy = stepped.cloneNode(true);
  const box = document.createElement("div");
  box.style.cssText = "position: fixed; left: 900px; top: 0;";
  box.append(copy);
  document.body.append(box);
  for (const animation of copy.getAnimations({ subtree: true })) {
    animation.pause();
    animation.currentTime = 0;
  }
  return [stepped, copy].map((pet) => pet.querySelectorAll("*").length);
}

// Runs in the page: sets the copy's loops that the style sheet runs to the moment the stepped
// ones have reached on the fake clock, and measures the largest difference between the two pets,
// per part, in device pixels and in opacity. Also tells what the stepped pet shows, to count how
// often that changes.
function compare() {
  const t = performance.now() - Number(document.body.dataset.steppedAt);
  const [stepped, copy] = [
    document.querySelector(".gallery__pet"),
    document.querySelector("body > div:last-child .gallery__pet"),
  ];
  const picture = stepped
    .getAnimations({ subtree: true })
    .map((animation) => animation.currentTime)
    .join();
  let restarting = false;
  for (const animation of copy.getAnimations({ subtree: true })) {
    const style = getComputedStyle(animation.effect.target);
    const names = style.animationName.split(",").map((name) => name.trim());
    const index = names.indexOf(animation.animationName);
    if (style.animationPlayState.split(",")[index]?.trim() === "paused") continue;
    animation.currentTime = t;
    // A loop that jumps back to its start does so at once, the stepped one within the timer's
    // millisecond: instants in that millisecond are not compared.
    const { delay, duration } = animation.effect.getComputedTiming();
    if (t >= delay + duration && (t - delay) % duration < 1) restarting = true;
  }
  if (restarting) return { position: 0, opacity: 0, worst: "", picture };
  const ratio = window.devicePixelRatio;
  const [a0, b0] = [stepped.getBoundingClientRect(), copy.getBoundingClientRect()];
  const partsA = [...stepped.querySelectorAll("*")];
  const partsB = [...copy.querySelectorAll("*")];
  let position = 0;
  let opacity = 0;
  let worst = "";
  partsA.forEach((part, i) => {
    const [a, b] = [part.getBoundingClientRect(), partsB[i].getBoundingClientRect()];
    if (a.width === 0 && a.height === 0 && b.width === 0 && b.height === 0) return;
    const gap =
      Math.max(
        Math.abs(a.left - a0.left - (b.left - b0.left)),
        Math.abs(a.top - a0.top - (b.top - b0.top)),
        Math.abs(a.right - a0.left - (b.right - b0.left)),
        Math.abs(a.bottom - a0.top - (b.bottom - b0.top)),
      ) * ratio;
    if (gap > position) {
      position = gap;
      worst = part.className;
    }
    const fade = Math.abs(
      Number(getComputedStyle(part).opacity) - Number(getComputedStyle(partsB[i]).opacity),
    );
    opacity = Math.max(opacity, fade);
  });
  return { position, opacity, worst, picture };
}

const CASES = [
  // Every mood's loops, the carried pet's faster bob and a form with limbs.
  ...["idle", "sleeping-arc", "happy", "stretch", "shy", "hearts", "bounce", "curious", "angry"],
  ...["carried", "form-legs"],
].map((id) => ({ id, ratio: 1 }));
CASES.push({ id: "idle", ratio: 2 }, { id: "hearts", ratio: 2 });
// The idle pet's three loops change the picture together, about seven times a second at a scale
// of one and no more than twice that at two, where smooth loops would redraw it at the display's
// rate. Each changing on its own, they would take about ten.
const IDLE_CHANGES_PER_SECOND = 9;

for (const { id, ratio } of CASES) {
  test(`${id} stepped stays within half a device pixel of the smooth loops (scale ${ratio})`, async (t) => {
    const page = await openGallery(
      gallery.browser,
      gallery.server.url,
      { cases: id, hold: 0, stepped: "" },
      { deviceScaleFactor: ratio, pausedClock: true },
    );
    const [partsA, partsB] = await page.evaluate(makeSmoothCopy, id);
    assert.equal(partsA, partsB);
    let worst = { position: 0, opacity: 0 };
    let changes = 0;
    let previous = null;
    for (let k = 0; k < SAMPLES; k++) {
      if (k > 0) await page.clock.runFor(SAMPLE_MS);
      const seen = await page.evaluate(compare);
      if (seen.position > worst.position)
        worst = { ...worst, position: seen.position, where: seen.worst, k };
      worst.opacity = Math.max(worst.opacity, seen.opacity);
      if (seen.picture !== previous) changes++;
      previous = seen.picture;
    }
    await page.close();
    const seconds = (SAMPLES * SAMPLE_MS) / 1000;
    t.diagnostic(`${(changes / seconds).toFixed(1)} picture changes a second`);
    assert.ok(worst.position <= POSITION_TOLERANCE_PX, `parts apart by ${JSON.stringify(worst)}`);
    assert.ok(worst.opacity <= OPACITY_TOLERANCE, `opacity apart by ${worst.opacity}`);
    if (id === "idle") {
      const most = IDLE_CHANGES_PER_SECOND * ratio * seconds;
      assert.ok(changes <= most, `${changes} changes in ${seconds} s`);
    }
  });
}

test("with the running pet's limit, the idle loops are stepped and the sleeping pet's drifting letters run smoothly", async () => {
  const playStates = async (id) => {
    const page = await openGallery(gallery.browser, gallery.server.url, {
      cases: id,
      hold: 0,
      stepped: String(STEPPED_CHANGE_LIMIT),
    });
    const states = await page.evaluate(() =>
      document
        .querySelector(".gallery__pet")
        .getAnimations({ subtree: true })
        .filter(
          (animation) => getComputedStyle(animation.effect.target).animationPlayState !== "paused",
        )
        .map((animation) => animation.playState),
    );
    await page.close();
    return new Set(states);
  };
  assert.deepEqual(await playStates("idle"), new Set(["paused"]));
  assert.deepEqual(await playStates("sleeping-arc"), new Set(["running"]));
});

// Runs in the page: makes the same change to both pets (the face shifted as a new lean shifts it,
// or the loop's own bob), then moves a class inside the stepped one, after which the stepper plans
// again. Resolves to the boxes the stepper read for that plan.
function changeAndReplan({ eyes, bob }) {
  const pets = [
    document.querySelector(".gallery__pet"),
    document.querySelector("body > div:last-child .gallery__pet"),
  ];
  for (const pet of pets) {
    // At once: a transition would run on the page's own clock, not the test's.
    if (eyes)
      pet.querySelector(".pet__eyes").style.cssText = `transform: ${eyes}; transition: none`;
    if (bob) pet.querySelector(".pet__figure").style.setProperty("--bob", bob);
  }
  const read = Element.prototype.getBoundingClientRect;
  let reads = 0;
  Element.prototype.getBoundingClientRect = function () {
    reads++;
    return read.call(this);
  };
  pets[0].querySelector(".pet__eyes").classList.toggle("replan");
  // The stepper's observer runs first, in the microtask the changes queued.
  return new Promise((resolve) =>
    queueMicrotask(() => {
      Element.prototype.getBoundingClientRect = read;
      resolve(reads);
    }),
  );
}

test("planned again, the stepper reuses its samples where they still fit and never draws a changed loop from them", async () => {
  const page = await openGallery(
    gallery.browser,
    gallery.server.url,
    { cases: "happy", hold: 0, stepped: "" },
    { pausedClock: true },
  );
  await page.evaluate(makeSmoothCopy, "happy");
  const worstOverACycle = async () => {
    let worst = { position: 0, opacity: 0 };
    for (let k = 0; k < 110; k++) {
      await page.clock.runFor(SAMPLE_MS);
      const seen = await page.evaluate(compare);
      worst = {
        position: Math.max(worst.position, seen.position),
        opacity: Math.max(worst.opacity, seen.opacity),
      };
    }
    return worst;
  };
  await page.clock.runFor(1000);
  // The face 6 px aside sways along other paths: the kept samples are moved to fit.
  const moved = await page.evaluate(changeAndReplan, { eyes: "translate(6px, 4px)" });
  const afterMove = await worstOverACycle();
  // A smaller bob is another loop: it has to be sampled afresh.
  const reshaped = await page.evaluate(changeAndReplan, { bob: "4" });
  const afterReshape = await worstOverACycle();
  await page.close();
  for (const worst of [afterMove, afterReshape]) {
    assert.ok(worst.position <= POSITION_TOLERANCE_PX, `parts apart by ${worst.position}`);
    assert.ok(worst.opacity <= OPACITY_TOLERANCE, `opacity apart by ${worst.opacity}`);
  }
  assert.ok(moved * 3 < reshaped, `${moved} boxes read to reuse, ${reshaped} to sample afresh`);
});
