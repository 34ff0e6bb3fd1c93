// Primary-button input on the pet's body becomes a tap, a long pet or a carry; a carried pet let
// go at speed flies on, slowed by drag and bouncing off the screen edges. The window is what
// moves: every display frame of a carry or flight sets its position.
import type { Point } from "../../host/host-types";
import type { Runtime } from "../../host/runtime";
import { currentMetrics } from "../../behaviour/layout/layout";
import type { FrameScheduler } from "../../behaviour/touch/touch-reactions";
import { REST_MOTION, type Motion } from "../../presentation/figure/figure-inputs";
import { TimerSlot } from "../../shared/timer-slot";
import { ViewStore } from "../../shared/view-store";
import { clampToScreens, type ScreenRect } from "../placement/geometry";
import type { Placement } from "../placement/placement";
import {
  takePointerSample,
  type PointerSample,
  type PointerSampleHost,
} from "../pointer-sample/pointer-sample";
import {
  addSample,
  computePose,
  DRAG_THRESHOLD,
  FLIGHT_LAG,
  flingStep,
  followFactor,
  frameStep,
  FRESH_POSE_MEMORY,
  limbSwingStep,
  LIMBS_AT_REST,
  LONG_PET_CHANCE,
  LONG_PET_DELAY_MS,
  LONG_PET_REPEAT_MS,
  magnitude,
  MIN_FLING_SPEED,
  releaseVelocity,
  rememberPublished,
  restMotion,
  STOP_SPEED,
  WALL_BUMP_GAP_MS,
  WALL_BUMP_IMPACT,
  type LimbSwing,
  type PoseMemory,
  type VelocitySample,
} from "./physics";

// 6 x 1.35 is a hair above 8.1 in floating point; a move of 8.1 px must still count.
const THRESHOLD_TOLERANCE = 1e-9;

export type PhysicsMode = "idle" | "carry" | "fling";

export interface GestureView {
  motion: Motion;
}

/** The parts of a pointer event the controller reads. */
export interface GesturePointerEvent {
  button: number;
  pointerId: number;
  clientX: number;
  clientY: number;
  /** The element the handler is attached to; the pointer is captured on it. */
  currentTarget: EventTarget | null;
}

export interface GestureCallbacks {
  /** A short press and release without moving. */
  onTap?: () => void;
  /** Called now and then, by chance, while the pet is held still. */
  onLongPet?: () => void;
  /** A flying pet hit a screen edge hard; true when the pet answered the bump. */
  onWallBump?: () => boolean;
  /** Called exactly once per carry, when the carried pet is let go. */
  onCarryEnd?: () => void;
}

export interface GestureControllerOptions extends GestureCallbacks {
  runtime: Runtime;
  frames: FrameScheduler;
  host: PointerSampleHost;
  placement: Pick<Placement, "screenRects" | "setWindowPosition" | "saveCurrentPosition">;
  /** The current pet scale; by default the layout model's. */
  scale?: () => number;
}

interface PressRecord {
  x: number;
  y: number;
  dragging: boolean;
  pointerId: number;
  grabOffsetX: number;
  grabOffsetY: number;
  heldAt: number;
}

interface Flag {
  current: boolean;
}

/** Whatever a caller's callback does, it must not break a frame, a timer or a pointer handler. */
function guarded<T>(callback: (() => T) | undefined): T | undefined {
  try {
    return callback?.();
  } catch {
    return undefined;
  }
}

export class GestureController {
  /** A press on the body holds the pointer, or a carry does. */
  readonly capturingRef: Flag = { current: false };
  /** The pet is being carried. */
  readonly carryingRef: Flag = { current: false };
  /** The pet is carried or flying. */
  readonly physicsActiveRef: Flag = { current: false };

  private readonly store = new ViewStore<GestureView>({ motion: REST_MOTION });
  private readonly runtime: Runtime;
  private readonly scale: () => number;
  private readonly longPetDelay: TimerSlot;
  private readonly longPetRepeat: TimerSlot;

  private mode: PhysicsMode = "idle";
  private press: PressRecord | null = null;
  private position: Point = { x: 0, y: 0 };
  private velocity: Point = { x: 0, y: 0 };
  private samples: VelocitySample[] = [];
  private rects: ScreenRect[] = [];
  private previousFrameTime = 0;
  private memory: PoseMemory = FRESH_POSE_MEMORY;
  private limbs: LimbSwing = LIMBS_AT_REST;
  // No bump has been reported yet, so the first hard hit always counts.
  private lastBumpTime = -Infinity;
  // The frame loop: the pending frame request, whether the loop runs (a frame may be in progress
  // with no request pending), and its generation, which a cancelled loop's late frame sees has
  // moved on so that it stops instead of acting on a newer motion.
  private frameId: number | null = null;
  private loopRunning = false;
  private loop = 0;
  // Moves on whenever a carry or flight begins or ends, so that a carry start or a throw that
  // waited for the host sees whether its motion is still the current one.
  private motionId = 0;
  private mounted = false;

  constructor(private readonly options: GestureControllerOptions) {
    this.runtime = options.runtime;
    this.scale = options.scale ?? (() => currentMetrics().scale);
    this.longPetDelay = new TimerSlot(this.runtime);
    this.longPetRepeat = new TimerSlot(this.runtime);
  }

  get view(): GestureView {
    return this.store.current;
  }

  subscribe(listener: (view: GestureView) => void): () => void {
    return this.store.subscribe(listener);
  }

  mount(): void {
    this.mounted = true;
  }

  unmount(): void {
    this.mounted = false;
    this.cancelLongPet();
    this.cancelLoop();
    this.motionId++;
  }

  readonly onPointerDown = (event: GesturePointerEvent): void => {
    if (event.button !== 0) return;
    if (this.mode === "fling") this.catchPet();
    try {
      (event.currentTarget as Element | null)?.setPointerCapture(event.pointerId);
    } catch {
      // Without capture the pet still works while the pointer stays over its body.
    }
    this.capturingRef.current = true;
    this.press = {
      x: event.clientX,
      y: event.clientY,
      dragging: false,
      pointerId: event.pointerId,
      grabOffsetX: 0,
      grabOffsetY: 0,
      heldAt: this.runtime.now(),
    };
    this.armLongPet();
  };

  readonly onPointerMove = (event: GesturePointerEvent): void => {
    const press = this.press;
    if (!press || press.dragging || press.pointerId !== event.pointerId) return;
    if (this.mode !== "idle") return;
    const distance = Math.hypot(event.clientX - press.x, event.clientY - press.y);
    if (distance < DRAG_THRESHOLD * this.scale() - THRESHOLD_TOLERANCE) return;
    press.dragging = true;
    this.cancelLongPet();
    void this.startCarry(press);
  };

  readonly onPointerUp = (event: GesturePointerEvent): void => {
    if (!this.pressOf(event)) return;
    try {
      (event.currentTarget as Element | null)?.releasePointerCapture(event.pointerId);
    } catch {
      // The capture may be gone already.
    }
    this.endPress(true);
  };

  readonly onPointerCancel = (event: GesturePointerEvent): void => {
    if (!this.pressOf(event)) return;
    this.endPress(false);
  };

  private pressOf(event: GesturePointerEvent): PressRecord | null {
    return this.press?.pointerId === event.pointerId ? this.press : null;
  }

  private endPress(released: boolean): void {
    const press = this.press!;
    this.cancelLongPet();
    if (this.mode === "carry" || press.dragging) {
      this.throwPet();
      return;
    }
    if (released && this.runtime.now() - press.heldAt < LONG_PET_DELAY_MS) {
      guarded(this.options.onTap);
    }
    this.capturingRef.current = false;
    this.press = null;
  }

  private armLongPet(): void {
    this.cancelLongPet();
    this.longPetDelay.start(LONG_PET_DELAY_MS, () => this.longPetCheck());
  }

  private longPetCheck(): void {
    this.longPetRepeat.start(LONG_PET_REPEAT_MS, () => this.longPetCheck());
    const press = this.press;
    if (this.mode !== "idle" || !press || press.dragging) return;
    if (this.runtime.random() < LONG_PET_CHANCE) guarded(this.options.onLongPet);
  }

  private cancelLongPet(): void {
    this.longPetDelay.cancel();
    this.longPetRepeat.cancel();
  }

  private async startCarry(press: PressRecord): Promise<void> {
    let sample: PointerSample;
    try {
      sample = await takePointerSample(this.options.host);
    } catch {
      // No carry; the press stays marked as dragging, so its release is no tap.
      return;
    }
    if (!this.mounted || this.press !== press) return;
    press.grabOffsetX = sample.pointer.x - sample.window.x;
    press.grabOffsetY = sample.pointer.y - sample.window.y;
    press.dragging = true;
    this.position = sample.window;
    this.samples = [{ t: this.runtime.now(), ...sample.window }];
    const rects = await this.readScreenRects(sample.factor);
    if (!this.mounted || this.press !== press) return;
    this.rects = rects;
    this.mode = "carry";
    this.motionId++;
    this.capturingRef.current = true;
    this.carryingRef.current = true;
    this.physicsActiveRef.current = true;
    this.cancelLongPet();
    this.previousFrameTime = 0;
    this.limbs = LIMBS_AT_REST;
    this.startLoop();
  }

  private async readScreenRects(factor: number): Promise<ScreenRect[]> {
    try {
      return await this.options.placement.screenRects(factor);
    } catch {
      return [];
    }
  }

  private throwPet(): void {
    const s = this.scale();
    const velocity = releaseVelocity(this.samples, s);
    if (magnitude(velocity) < MIN_FLING_SPEED * s) {
      this.settle();
      return;
    }
    this.velocity = velocity;
    // The samples are spent: a later press whose carry never starts must not throw with them.
    this.samples = [];
    this.mode = "fling";
    const flight = ++this.motionId;
    this.capturingRef.current = false;
    this.carryingRef.current = false;
    guarded(this.options.onCarryEnd);
    this.physicsActiveRef.current = true;
    this.press = null;
    void this.beginFlight(flight);
  }

  private async beginFlight(flight: number): Promise<void> {
    try {
      const sample = await takePointerSample(this.options.host);
      const rects = await this.readScreenRects(sample.factor);
      if (this.motionId === flight) {
        this.rects = rects;
        this.position = sample.window;
      }
    } catch {
      // The flight starts from the last carried position, between the screens read then.
    }
    if (!this.mounted || this.motionId !== flight) return;
    this.previousFrameTime = 0;
    const pose = computePose(
      this.velocity,
      scaled(this.velocity, FLIGHT_LAG),
      false,
      true,
      this.memory,
      this.scale(),
    );
    // The limbs keep swinging from where the carry left them; the next frame steps them on.
    this.publish({ ...pose, limbSwingDeg: this.limbs.swing, limbLiftDeg: this.limbs.lift });
    if (!this.loopRunning) this.startLoop();
  }

  /** A press on a flying pet stops it where it is; nothing is saved, no carry ends. */
  private catchPet(): void {
    this.cancelLoop();
    this.mode = "idle";
    this.motionId++;
    this.velocity = { x: 0, y: 0 };
    this.physicsActiveRef.current = false;
    this.carryingRef.current = false;
    this.publish(restMotion(this.memory));
  }

  private settle(): void {
    const wasCarried = this.carryingRef.current || this.mode === "carry";
    this.mode = "idle";
    this.motionId++;
    this.velocity = { x: 0, y: 0 };
    this.samples = [];
    this.capturingRef.current = false;
    this.carryingRef.current = false;
    this.physicsActiveRef.current = false;
    this.press = null;
    if (wasCarried) guarded(this.options.onCarryEnd);
    this.publish(restMotion(this.memory));
    this.cancelLoop();
    this.options.placement.saveCurrentPosition().catch(() => {
      // The root saves again after the window's next move.
    });
  }

  private publish(record: Motion): void {
    this.memory = rememberPublished(this.memory, record);
    if (!record.carrying && !record.flinging) this.limbs = LIMBS_AT_REST;
    this.store.update({ motion: record });
  }

  private startLoop(): void {
    this.cancelLoop();
    this.loopRunning = true;
    this.requestFrame(this.loop);
  }

  private cancelLoop(): void {
    if (this.frameId !== null) this.options.frames.cancelFrame(this.frameId);
    this.frameId = null;
    this.loopRunning = false;
    this.loop++;
  }

  private requestFrame(loop: number): void {
    if (loop !== this.loop || !this.mounted) return;
    this.frameId = this.options.frames.requestFrame(() => {
      this.frameId = null;
      this.frame(loop).catch(() => {
        // A frame that failed somewhere unforeseen ends the loop rather than escaping it.
      });
    });
  }

  private async frame(loop: number): Promise<void> {
    if (loop !== this.loop) return;
    if (this.mode === "idle") {
      this.loopRunning = false;
      return;
    }
    const now = this.runtime.now();
    const dt = frameStep(now, this.previousFrameTime);
    this.previousFrameTime = now;
    if (this.mode === "carry") await this.carryFrame(loop, dt);
    else await this.flingFrame(loop, dt);
  }

  private async carryFrame(loop: number, dt: number): Promise<void> {
    let sample: PointerSample;
    try {
      sample = await takePointerSample(this.options.host);
    } catch {
      this.requestFrame(loop);
      return;
    }
    const press = this.press;
    if (loop !== this.loop) return;
    if (this.mode !== "carry" || !press) {
      this.requestFrame(loop);
      return;
    }
    const s = this.scale();
    const target = {
      x: sample.pointer.x - press.grabOffsetX,
      y: sample.pointer.y - press.grabOffsetY,
    };
    const a = followFactor(dt);
    let next = {
      x: this.position.x + (target.x - this.position.x) * a,
      y: this.position.y + (target.y - this.position.y) * a,
    };
    if (this.rects.length > 0) next = clampToScreens(next, this.rects);
    this.position = next;
    this.samples = addSample(this.samples, { t: this.runtime.now(), ...next });
    this.velocity = releaseVelocity(this.samples, s);
    const lag = { x: target.x - next.x, y: target.y - next.y };
    this.showMotion(computePose(this.velocity, lag, true, false, this.memory, s), dt, s);
    await this.moveWindow(next);
    this.requestFrame(loop);
  }

  private async flingFrame(loop: number, dt: number): Promise<void> {
    const s = this.scale();
    const step = flingStep(this.position, this.velocity, dt, this.rects);
    const now = this.runtime.now();
    if (step.impact >= WALL_BUMP_IMPACT && now - this.lastBumpTime >= WALL_BUMP_GAP_MS) {
      this.lastBumpTime = now;
      if (guarded(this.options.onWallBump) === true) {
        this.memory = { ...this.memory, bumpAnswered: true, eyeSpread: false };
      }
    }
    this.position = step.position;
    this.velocity = step.velocity;
    const lag = scaled(step.velocity, FLIGHT_LAG);
    this.showMotion(computePose(step.velocity, lag, false, true, this.memory, s), dt, s);
    await this.moveWindow(step.position);
    if (loop !== this.loop || this.mode !== "fling") return;
    if (magnitude(this.velocity) < STOP_SPEED * s) this.settle();
    else this.requestFrame(loop);
  }

  /** Publishes a carry or flight pose with the limbs' spring stepped along. */
  private showMotion(pose: Motion, dt: number, s: number): void {
    this.limbs = limbSwingStep(this.limbs, this.velocity, pose.tipDeg, dt, s);
    this.publish({ ...pose, limbSwingDeg: this.limbs.swing, limbLiftDeg: this.limbs.lift });
  }

  private async moveWindow(position: Point): Promise<void> {
    try {
      await this.options.placement.setWindowPosition(position);
    } catch {
      // The controller keeps its own position and carries on from it.
    }
  }
}

function scaled(v: Point, factor: number): Point {
  return { x: v.x * factor, y: v.y * factor };
}
