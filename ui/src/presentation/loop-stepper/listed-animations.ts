// The animations running inside an element, asked of the engine, with those that have ended since
// the last time let go. WebKitGTK 2.50 keeps every animation that a script has held alive for as
// long as the animation has a timeline, even once it has ended or been cancelled and nothing
// refers to it any more: each CSS animation and transition ever listed stays in memory with the
// styles of its keyframes. A pet's figure replaces its transitions at every move of its eyes and
// its animations at every tap, so asking for the list at every change of the figure grew the web
// process without end (a bare page that replaced ten animations every 50 ms and listed them grew
// from 56 to 214 MB in a minute; let go like this, it held at 56 to 61 MB). An animation that is
// no longer listed has ended or been cancelled and cannot run again unless a script restarts it,
// which nothing here does, so its timeline is taken away and the engine can free it.

/** What of an element the list needs; an element has it. */
export interface AnimationScope {
  getAnimations(options: { subtree: boolean }): Animation[];
}

export class ListedAnimations {
  private listed = new Set<Animation>();

  constructor(private readonly scope: AnimationScope) {}

  /** The animations running in the scope now; those listed before and gone since are let go. */
  list(): Animation[] {
    const animations = this.scope.getAnimations({ subtree: true });
    const now = new Set(animations);
    for (const animation of this.listed) {
      if (now.has(animation)) continue;
      try {
        animation.timeline = null;
      } catch {
        // An engine that does not let a script set it is left to free the animation itself.
      }
    }
    this.listed = now;
    return animations;
  }
}
