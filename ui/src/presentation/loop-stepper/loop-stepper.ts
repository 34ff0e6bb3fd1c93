// Moves the figure's endless loops only when the picture changes. A smooth CSS loop makes the
// engine draw a new frame at the display rate, although a bob of a few pixels changes the picture
// only a few times a second. The stepper holds each loop still and, on a timer, sets it to the
// moment whose picture stays within a fraction of a device pixel of the smooth animation until
// the next change. The loops themselves stay in the style sheet: the stepper samples what they
// draw, so every mood's loop is stepped the same way, and anything it does not understand (a
// transition, a one-shot reaction, a carried pet) simply runs smoothly until the figure is calm.
import type { Runtime } from "../../host/runtime";
import { TimerSlot } from "../../shared/timer-slot";
import { KeptSamples, refreshSamples } from "./kept-samples";
import { ListedAnimations } from "./listed-animations";
import {
  FIRST_SAMPLE_COUNT,
  INTERPOLATION_TOLERANCE,
  interpolationError,
  StepPlanner,
  valuesAt,
} from "./step-plan";

/** How far the stepped picture may stray from the smooth one, in device pixels. */
export const STEP_TOLERANCE_PX = 0.5;
/** The share of the tolerance a plan uses; the rest covers a timer that fires a little late. */
const PLAN_SHARE = 0.8;
/** Opacity is allowed 2 % where a position is allowed half a pixel. */
const OPACITY_SCALE = STEP_TOLERANCE_PX / 0.02;
/** Sampling stops doubling here, whatever the loop does. */
const MAX_SAMPLE_COUNT = 400;
/**
 * Stepping pays while it changes the picture less often than this each second; measured in
 * WebKitGTK without a GPU, a change costs about as much as three compositor frames.
 */
export const STEPPED_CHANGE_LIMIT = 16;
/** Changes that come in a stream (a carry's style, transitions ending) are waited out this long. */
const SETTLE_MS = 300;

export type StepperClock = Pick<Runtime, "now" | "setTimeout" | "clearTimeout">;

interface DrivenLoop {
  animation: CSSAnimation;
  target: Element;
  /** The clock time at which the loop's own time was 0. */
  anchor: number;
  delay: number;
  /** Whether the stepper holds the loop at stepped moments (rather than the style sheet). */
  driving: boolean;
}

interface LoopGroup {
  members: DrivenLoop[];
  cycle: number;
  /** Where the group's cycle starts, as clock time modulo the cycle. */
  start: number;
  planner: StepPlanner | null;
  /** The samples, to tell whether the figure still draws what was planned. */
  samples: Float64Array[];
  /** Where each member's own box and opacity sit in a sample. */
  offsets: number[];
  /** The moment of the cycle shown, or null before the group is first shown. */
  shown: number | null;
  /** The clock time until which the shown moment stays within the tolerance. */
  until: number;
}

const isLoop = (animation: Animation): animation is CSSAnimation =>
  animation instanceof CSSAnimation &&
  animation.effect?.getComputedTiming().iterations === Infinity;

/** Whether the style sheet has the animation running, whatever the stepper did to it. */
function runsInStyleSheet(animation: CSSAnimation, target: Element): boolean {
  const style = getComputedStyle(target);
  const names = style.animationName.split(",").map((name) => name.trim());
  const states = style.animationPlayState.split(",").map((state) => state.trim());
  const index = names.lastIndexOf(animation.animationName);
  return index >= 0 && states[index % states.length] !== "paused";
}

function cycleOf(animation: CSSAnimation): number {
  const timing = animation.effect!.getComputedTiming();
  const duration = Number(timing.duration);
  const alternates = timing.direction === "alternate" || timing.direction === "alternate-reverse";
  return alternates ? duration * 2 : duration;
}

/** A transition or a one-shot animation that ends may leave the figure calm. */
const END_EVENTS = ["transitionend", "transitioncancel", "animationend", "animationcancel"];

const modulo = (value: number, cycle: number) => ((value % cycle) + cycle) % cycle;

export class LoopStepper {
  private readonly timer: TimerSlot;
  private readonly settle: TimerSlot;
  private readonly observer: MutationObserver;
  /** Every loop the stepper has paused or played, so that it can hand them back. */
  private readonly touched = new Map<CSSAnimation, DrivenLoop>();
  private readonly kept = new KeptSamples();
  private readonly listed: ListedAnimations;
  private groups: LoopGroup[] = [];
  private stopped = false;

  /**
   * `changeLimit`: the most changes of the picture a second worth stepping. Each change costs the
   * engine a full restyle and repaint, where a smooth loop costs only compositing; loops that
   * need more changes than this (several overlays drifting at once) run smoothly instead.
   */
  constructor(
    private readonly scope: Element,
    private readonly clock: StepperClock,
    private readonly changeLimit = STEPPED_CHANGE_LIMIT,
  ) {
    this.timer = new TimerSlot(clock);
    this.settle = new TimerSlot(clock);
    this.listed = new ListedAnimations(scope);
    this.observer = new MutationObserver((records) => this.onMutations(records));
    this.observer.observe(scope, {
      subtree: true,
      attributes: true,
      attributeFilter: ["class", "style"],
    });
    for (const type of END_EVENTS) scope.addEventListener(type, this.onEventEnd);
    document.addEventListener("visibilitychange", this.onVisibility);
    this.refresh();
  }

  /** Hands every loop back to the style sheet, running smoothly in step with its own time. */
  stop(): void {
    this.stopped = true;
    this.observer.disconnect();
    for (const type of END_EVENTS) this.scope.removeEventListener(type, this.onEventEnd);
    document.removeEventListener("visibilitychange", this.onVisibility);
    this.settle.cancel();
    this.release();
  }

  /**
   * Looks again once the ends stop coming. While the pet is carried, its transitions restart at
   * every frame, each cancelling the last, and asking the engine for the animations each time
   * costs a restyle.
   */
  private readonly onEventEnd = () => this.guard(() => this.settleThenRefresh());

  private readonly onVisibility = () =>
    this.guard(() => {
      if (document.hidden) this.timer.cancel();
      else this.refresh();
    });

  private onMutations(records: MutationRecord[]): void {
    this.guard(() => {
      // A new class may start, end or reshape loops, or start transitions. Stepped loops must be
      // handed back at once; loops that already run smoothly follow the style sheet by
      // themselves, so a carried pet, whose classes change as it swings, is looked at once the
      // changes stop.
      if (records.some((record) => record.attributeName === "class")) {
        if (this.groups.length > 0) this.refresh();
        else this.settleThenRefresh();
        return;
      }
      // Most style changes (the eyes following the pointer) leave the loops as planned. One that
      // moves them comes in a stream, as while the pet is carried: run smoothly until it ends.
      if (this.groups.length > 0 && this.drawsAsPlanned()) return;
      this.release();
      this.settleThenRefresh();
    });
  }

  private settleThenRefresh(): void {
    this.settle.start(SETTLE_MS, () => this.guard(() => this.refresh()));
  }

  /** Nothing the stepper does may throw into the page's event handlers. */
  private guard(work: () => void): void {
    if (this.stopped) return;
    try {
      work();
    } catch {
      try {
        this.release();
      } catch {
        // The loops stay where they are; the page goes on.
      }
    }
  }

  /** Steps the loops if the figure is calm; otherwise lets everything run smoothly. */
  private refresh(): void {
    this.timer.cancel();
    if (document.hidden) return;
    const animations = this.listed.list();
    const calm = !animations.some((a) => !isLoop(a) && a.playState === "running");
    const loops = animations.filter(isLoop);
    for (const animation of this.touched.keys())
      if (!loops.includes(animation)) this.touched.delete(animation);
    if (!calm) {
      this.release();
      return;
    }
    const now = this.clock.now();
    const driven: DrivenLoop[] = [];
    for (const animation of loops) {
      const target = animation.effect instanceof KeyframeEffect ? animation.effect.target : null;
      if (!target) continue;
      const known = this.touched.get(animation);
      if (!runsInStyleSheet(animation, target)) {
        // Paused by the style sheet: hold it where it is, as the style sheet would.
        if (known) {
          animation.pause();
          known.driving = false;
        }
        continue;
      }
      // A loop the stepper already holds shows a stepped moment, not its own time.
      const anchor = known?.driving ? known.anchor : now - Number(animation.currentTime ?? 0);
      const delay = Number(animation.effect!.getComputedTiming().delay ?? 0);
      const loop: DrivenLoop = { animation, target, anchor, delay, driving: true };
      animation.pause();
      this.touched.set(animation, loop);
      driven.push(loop);
    }
    const groups = this.plan(driven);
    // Each group planned on its own: stepping them together changes the picture no more often.
    const changesPerSecond =
      groups.reduce((sum, g) => sum + g.planner!.plan().length / g.cycle, 0) * 1000;
    if (changesPerSecond > this.changeLimit) {
      this.release();
      return;
    }
    this.groups = groups;
    this.step();
  }

  /** Lets every loop the stepper holds run smoothly again, where its own time has got to. */
  private release(): void {
    this.timer.cancel();
    this.groups = [];
    const now = this.clock.now();
    for (const [animation, loop] of this.touched) {
      if (animation.playState === "idle") continue;
      if (!runsInStyleSheet(animation, loop.target)) animation.pause();
      else if (loop.driving) {
        animation.currentTime = now - loop.anchor;
        animation.play();
      }
      loop.driving = false;
    }
  }

  /** Groups loops that share a cycle and its start, samples each group and plans its steps. */
  private plan(driven: DrivenLoop[]): LoopGroup[] {
    const groups: LoopGroup[] = [];
    for (const loop of driven) {
      const cycle = cycleOf(loop.animation);
      if (!(cycle > 0)) continue;
      const start = modulo(loop.anchor + loop.delay, cycle);
      const group = groups.find(
        (g) => Math.abs(g.cycle - cycle) < 0.5 && Math.abs(g.start - start) < 0.5,
      );
      if (group) group.members.push(loop);
      else
        groups.push({
          members: [loop],
          cycle,
          start,
          planner: null,
          samples: [],
          offsets: [],
          shown: null,
          until: -Infinity,
        });
    }
    const targets = driven.map((loop) => loop.target);
    // A loop inside another adds its error to its parent's, so nested loops share the tolerance.
    const nested = targets.some((outer) =>
      targets.some((inner) => inner !== outer && outer.contains(inner)),
    );
    const tolerance = STEP_TOLERANCE_PX * PLAN_SHARE * (nested ? 0.5 : 1);
    for (const group of groups) {
      this.sample(group);
      group.planner = new StepPlanner({ cycle: group.cycle, values: group.samples }, tolerance);
    }
    return groups;
  }

  /**
   * Reads what the group draws at evenly spaced moments of its cycle, the last just before it
   * restarts: the box of every part that moves with each loop, in device pixels, and each loop's
   * opacity. Samples are doubled until straight lines between them follow the loop closely. The
   * same loops seen before are read only at a few moments, where the kept samples still fit.
   * Every other loop stays where it is shown meanwhile, and the group is shown afresh after.
   */
  private sample(group: LoopGroup): void {
    const parts = group.members.map((loop) => [loop.target, ...loop.target.querySelectorAll("*")]);
    group.offsets = [];
    let width = 0;
    for (const list of parts) {
      group.offsets.push(width);
      width += list.length * 4 + 1;
    }
    const ratio = window.devicePixelRatio || 1;
    const read = (at: number) => {
      for (const loop of group.members) loop.animation.currentTime = loop.delay + at;
      const values = new Float64Array(width);
      let i = 0;
      group.members.forEach((loop, m) => {
        for (const part of parts[m]!) {
          const box = part.getBoundingClientRect();
          values[i++] = box.left * ratio;
          values[i++] = box.top * ratio;
          values[i++] = box.right * ratio;
          values[i++] = box.bottom * ratio;
        }
        values[i++] = Number(getComputedStyle(loop.target).opacity) * OPACITY_SCALE;
      });
      return values;
    };
    // Just before the restart, the loop's last picture.
    const end = group.cycle - Math.min(0.5, group.cycle / 1000);
    const readSample = (k: number, count: number) =>
      read(k === count - 1 ? end : (k * group.cycle) / (count - 1));
    group.shown = null;
    const key = this.keyOf(group, parts, ratio);
    const kept = this.kept.take(key);
    const refreshed =
      kept && refreshSamples(kept, (k) => readSample(k, kept.length), INTERPOLATION_TOLERANCE);
    if (refreshed) {
      group.samples = refreshed;
      return;
    }
    for (let count = FIRST_SAMPLE_COUNT; ; count = count * 2 - 1) {
      group.samples = Array.from({ length: count }, (_, k) => readSample(k, count));
      if (count >= MAX_SAMPLE_COUNT || interpolationError(group.samples) <= INTERPOLATION_TOLERANCE)
        break;
    }
    this.kept.keep(key, group.samples);
  }

  /**
   * What a group's samples depend on, beyond where the figure stands: each loop's timing and the
   * classes on the way to it, which pick its keyframes and its parameters, and its parts.
   */
  private keyOf(group: LoopGroup, parts: Element[][], ratio: number): string {
    const loops = group.members.map((loop, m) => {
      const classes: string[] = [];
      for (let at: Element | null = loop.target; at; at = at.parentElement) {
        classes.push(at.getAttribute("class") ?? "");
        if (at === this.scope) break;
      }
      const { animationName } = loop.animation;
      return [animationName, loop.delay, group.cycle, parts[m]!.length, ...classes].join("|");
    });
    return [ratio, ...loops].join("\n");
  }

  /**
   * Shows each group's moment for now and sleeps until the first group has to change. Every
   * change of the picture costs the engine about the same however little changes, so when one
   * group has to change, every group is planned afresh from now and takes its new moment if that
   * lasts longer than the one it shows: the groups then change together rather than in turns.
   */
  private step(): void {
    if (this.groups.length === 0) return;
    const now = this.clock.now();
    const due = (group: LoopGroup) => group.shown === null || now >= group.until;
    if (this.groups.some(due)) {
      for (const group of this.groups) {
        const position = modulo(now - group.start, group.cycle);
        const stretch = group.planner!.stretchFrom(position);
        // Still in its delay, a loop draws one still picture until it begins.
        const waiting = group.members.filter((loop) => now < loop.anchor + loop.delay);
        const firstBegins = Math.min(...waiting.map((loop) => loop.anchor + loop.delay));
        const until =
          waiting.length === group.members.length
            ? firstBegins
            : Math.min(now + stretch.end - position, firstBegins);
        if (!due(group) && until <= group.until) continue;
        // Every cycle draws the same pictures, so the shown moment may be set in any cycle.
        for (const loop of group.members) {
          const begins = loop.anchor + loop.delay;
          if (now < begins) {
            loop.animation.currentTime = now - loop.anchor;
            continue;
          }
          const cycles = Math.floor((now - begins) / group.cycle);
          loop.animation.currentTime = loop.delay + cycles * group.cycle + stretch.show;
        }
        group.shown = stretch.show;
        group.until = until;
      }
    }
    const wake = Math.min(...this.groups.map((group) => group.until)) - now;
    this.timer.start(Math.max(1, Math.ceil(wake)), () => this.guard(() => this.step()));
  }

  /** Whether each loop's own box and opacity are still what the plan expects for its moment. */
  private drawsAsPlanned(): boolean {
    const ratio = window.devicePixelRatio || 1;
    for (const group of this.groups) {
      if (group.shown === null) continue;
      const sample = valuesAt(
        { cycle: group.cycle, values: group.samples },
        group.shown,
        new Float64Array(group.samples[0]!.length),
      );
      for (const [m, loop] of group.members.entries()) {
        const box = loop.target.getBoundingClientRect();
        const at = group.offsets[m]!;
        const seen = [box.left, box.top, box.right, box.bottom].map((v) => v * ratio);
        if (seen.some((value, i) => Math.abs(value - sample[at + i]!) > STEP_TOLERANCE_PX))
          return false;
      }
    }
    return true;
  }
}
