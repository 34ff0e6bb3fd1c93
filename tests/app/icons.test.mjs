// The application icon at every size a desktop asks for. The tray icon's pixmaps and the pet
// window's icons are the small icon drawn pixel by pixel and, above it, the drawing rendered at
// each size (the files under icons/hicolor) — never the small icon enlarged, which a dense
// screen would show blurred.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import path from "node:path";
import { inflateSync } from "node:zlib";
import { call, startBus, startTrayHost } from "./dbus.mjs";
import { root, startPet } from "./x11.mjs";

const running = [];
after(() => running.forEach((c) => c.kill()));

const SIDES = [16, 24, 32, 48, 64, 128, 256];

// The pixels of a PNG with 8-bit RGBA rows and no interlacing, as rsvg-convert writes it.
function decodePng(file) {
  const bytes = readFileSync(file);
  let width, height;
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString("latin1", at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      [width, height] = [body.readUInt32BE(0), body.readUInt32BE(4)];
      assert.deepEqual([...body.subarray(8, 13)], [8, 6, 0, 0, 0], `${file} is not 8-bit RGBA`);
    }
    if (type === "IDAT") data.push(body);
    at += 12 + length;
  }
  const rows = inflateSync(Buffer.concat(data));
  const stride = width * 4;
  const rgba = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = rows[y * (stride + 1)];
    const line = rows.subarray(y * (stride + 1) + 1);
    for (let i = 0; i < stride; i++) {
      const a = i >= 4 ? rgba[y * stride + i - 4] : 0;
      const b = y > 0 ? rgba[(y - 1) * stride + i] : 0;
      const c = i >= 4 && y > 0 ? rgba[(y - 1) * stride + i - 4] : 0;
      const [pa, pb, pc] = [Math.abs(b - c), Math.abs(a - c), Math.abs(a + b - 2 * c)];
      const paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      const predictor = [0, a, b, (a + b) >> 1, paeth][filter];
      rgba[y * stride + i] = (line[i] + predictor) & 0xff;
    }
  }
  return { width, height, rgba };
}

// One pixel as a single number, alpha in the high byte, from its four bytes in that order.
const argb = (alpha, red, green, blue) => ((alpha << 24) | (red << 16) | (green << 8) | blue) >>> 0;

// The icon the program should offer at this side, as ARGB numbers.
function expectedPixels(side) {
  const { width, height, rgba } =
    side === 16
      ? {
          width: 16,
          height: 16,
          rgba: readFileSync(path.join(root, "icons/zindra-mipo-16.rgba")),
        }
      : decodePng(path.join(root, `icons/hicolor/${side}x${side}/apps/zindra-mipo.png`));
  assert.deepEqual([width, height], [side, side]);
  const pixels = [];
  for (let i = 0; i < rgba.length; i += 4)
    pixels.push(argb(rgba[i + 3], rgba[i], rgba[i + 1], rgba[i + 2]));
  return pixels;
}

// Checks icons, {width, height, pixels} each, against every size the program has. The largest
// must also show more detail than the small icon enlarged could: that keeps at most the 256
// values of its pixels, while a rendering at a large size has the drawing's shading and smooth
// edges. So renderings made by enlarging the small icon fail here too.
function assertEverySize(icons, what) {
  assert.deepEqual(
    icons.map(({ width, height }) => [width, height]),
    SIDES.map((side) => [side, side]),
    what,
  );
  for (const { width, pixels } of icons) {
    const expected = expectedPixels(width);
    assert.equal(pixels.length, expected.length, `${what} ${width}: one value for each pixel`);
    const wrong = pixels.filter((pixel, i) => pixel !== expected[i]).length;
    assert.equal(wrong, 0, `${what} ${width}: pixels unlike the icon drawn at that size`);
  }
  const distinct = new Set(icons.at(-1).pixels).size;
  assert.ok(distinct > 4 * 256, `${what}: the largest has ${distinct} pixel values`);
}

test("the tray icon is offered at every size up to 256 pixels, each drawn for its size", async () => {
  const bus = await startBus();
  running.push(bus.child);
  const host = startTrayHost(bus.address);
  running.push(host.child);
  await host.next("ready");
  const pet = await startPet({ DBUS_SESSION_BUS_ADDRESS: bus.address });
  running.push(pet.child);
  const { service } = await host.next("registered");

  const reply = call(
    bus.address,
    service,
    "/StatusNotifierItem",
    "org.freedesktop.DBus.Properties.Get",
    "org.kde.StatusNotifierItem",
    "IconPixmap",
  );
  // Each pixmap is ARGB32 in network byte order: four bytes a pixel, alpha first. The printed
  // value names the byte type at the first array only.
  const pixmaps = [...reply.matchAll(/\((\d+), (\d+), \[(?:byte )?([^\]]*)\]\)/g)].map((m) => {
    const bytes = m[3].split(", ").map(Number);
    const pixels = [];
    for (let i = 0; i < bytes.length; i += 4) pixels.push(argb(...bytes.slice(i, i + 4)));
    return { width: Number(m[1]), height: Number(m[2]), pixels };
  });
  assertEverySize(pixmaps, "tray pixmap");
  pet.child.kill();
});

test("the pet window carries its icon at every size for the window manager and taskbar", async () => {
  const pet = await startPet();
  running.push(pet.child);
  // _NET_WM_ICON holds, for each size, its width, its height and then its ARGB pixels: 360 KB in
  // all, more than xprop reads unless told.
  const text = execFileSync(
    "xprop",
    [
      "-id",
      String(pet.id),
      "-len",
      "1000000",
      "-notype",
      "-f",
      "_NET_WM_ICON",
      "32c",
      "_NET_WM_ICON",
    ],
    { encoding: "utf8", maxBuffer: 16 << 20 },
  );
  const values = text
    .slice(text.indexOf("=") + 1)
    .split(",")
    .map(Number);
  const icons = [];
  for (let at = 0; at + 2 <= values.length;) {
    const [width, height] = values.slice(at, at + 2);
    icons.push({
      width,
      height,
      pixels: values.slice(at + 2, at + 2 + width * height),
    });
    at += 2 + width * height;
  }
  assertEverySize(icons, "window icon");
  pet.child.kill();
});
