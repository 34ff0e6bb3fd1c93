// Holds the animations inside one part of the page still at a chosen moment, so that a look can
// be reviewed by eye or photographed the same way every time: eased changes jump to their end,
// loops and one-shot reactions stop at the given time, or at the moment their card names.
export function holdStill(root: Element, atMs: number): void {
  for (const animation of document.getAnimations()) {
    const target = (animation.effect as KeyframeEffect | null)?.target;
    if (!target || !root.contains(target)) continue;
    if (animation instanceof CSSTransition) {
      animation.finish();
      continue;
    }
    animation.pause();
    const card = target.closest<HTMLElement>("[data-at]");
    animation.currentTime = card ? Number(card.dataset.at) : atMs;
  }
}
