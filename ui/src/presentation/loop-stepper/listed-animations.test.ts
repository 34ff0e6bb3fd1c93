import { describe, expect, it } from "vitest";
import { ListedAnimations } from "./listed-animations";

const timeline = {} as AnimationTimeline;
const animation = () => ({ timeline }) as Animation;

describe("ListedAnimations", () => {
  it("takes the timeline of each animation it listed once that animation is no longer listed", () => {
    const [loop, transition, reaction] = [animation(), animation(), animation()];
    let running = [loop, transition];
    const listed = new ListedAnimations({ getAnimations: () => running });
    expect(listed.list()).toEqual([loop, transition]);
    running = [loop, reaction];
    listed.list();
    expect([loop.timeline, transition.timeline, reaction.timeline]).toEqual([
      timeline,
      null,
      timeline,
    ]);
    running = [];
    listed.list();
    expect([loop.timeline, reaction.timeline]).toEqual([null, null]);
  });

  it("goes on where an engine refuses to take a timeline away", () => {
    const stubborn = Object.defineProperty(animation(), "timeline", {
      get: () => timeline,
      set: () => {
        throw new TypeError("read-only");
      },
    });
    let running = [stubborn];
    const listed = new ListedAnimations({ getAnimations: () => running });
    listed.list();
    running = [];
    expect(() => listed.list()).not.toThrow();
  });
});
