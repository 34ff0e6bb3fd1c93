// The demo desktop: one simulated monitor the size of the browser page, and the pet window as a
// frame that the simulated host moves, resizes, shows, hides and makes click-through.
import {
  createSimulatedHost,
  type SimulatedHost,
  type SimulatedWindow,
} from "../src/host/simulated-host";
import "./desktop.css";

declare global {
  interface Window {
    mipoDemoHost?: SimulatedHost;
  }
}

const host = createSimulatedHost({
  monitors: [
    {
      name: "Demo desktop",
      position: { x: 0, y: 0 },
      size: { width: window.innerWidth, height: window.innerHeight },
      scaleFactor: 1,
    },
  ],
  windowPosition: { x: 240, y: 160 },
});
window.mipoDemoHost = host;

const frame = document.createElement("iframe");
frame.name = "pet-window";
frame.title = "Zindra Mipo";
frame.className = "desktop__pet-window";

function showWindow({ position, size, scaleFactor, visible, ignoreCursorEvents }: SimulatedWindow) {
  Object.assign(frame.style, {
    left: `${position.x / scaleFactor}px`,
    top: `${position.y / scaleFactor}px`,
    width: `${size.width / scaleFactor}px`,
    height: `${size.height / scaleFactor}px`,
    display: visible ? "block" : "none",
    pointerEvents: ignoreCursorEvents ? "none" : "auto",
  });
}

// The host reports the pointer in physical screen pixels, wherever it is on the desktop.
function trackCursor(target: Window, offset: () => { x: number; y: number }) {
  target.addEventListener("pointermove", (event) => {
    const { x, y } = offset();
    const f = host.window.scaleFactor;
    host.cursor = { x: (event.clientX + x) * f, y: (event.clientY + y) * f };
  });
}

host.onWindowChange(showWindow);
showWindow(host.window);
trackCursor(window, () => ({ x: 0, y: 0 }));
frame.addEventListener("load", () => {
  if (frame.contentWindow) {
    trackCursor(frame.contentWindow, () => ({ x: frame.offsetLeft, y: frame.offsetTop }));
  }
});
frame.src = "./window.html";
document.body.append(frame);
