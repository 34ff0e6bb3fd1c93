import { render } from "preact";
import "./page.css";
import { PetRoot } from "./behaviour/pet-root/pet-root";

const container = document.getElementById("root");
if (container) render(<PetRoot />, container);
