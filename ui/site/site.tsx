// The companion site's pages, one per address: /customize and /login take the pet's identity from
// their own address (put there by the pet), /account lists the pets linked here.
import { render } from "preact";
import { AccountPage } from "./account-page";
import { CustomizePage } from "./customize-page";
import { LoginPage } from "./login-page";
import { credentialsOf } from "./site-api";
import "./site.css";

const TITLES: Record<string, string> = {
  "/customize": "Customize your pet",
  "/login": "Link your pet",
  "/account": "Your pets",
};

function SitePage({ path, search }: { path: string; search: string }) {
  if (path === "/account") return <AccountPage />;
  const credentials = credentialsOf(search);
  if (!credentials)
    return (
      <main class="site-page">
        <h1>Open this page from your pet</h1>
        <p>Use the buttons in your pet's panel: they open this page for that pet.</p>
      </main>
    );
  return path === "/login" ? (
    <LoginPage credentials={credentials} />
  ) : (
    <CustomizePage credentials={credentials} />
  );
}

const { pathname, search } = window.location;
// The product name stays in every title: the pet finds the browser window showing the site by it.
document.title = `${TITLES[pathname] ?? "Mipo"} · Zindra Mipo`;
const root = document.getElementById("site");
if (root) render(<SitePage path={pathname} search={search} />, root);
