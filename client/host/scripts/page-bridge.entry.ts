// Entry of the script the host injects into the page's world (built on its own, not part of
// the client's bundle).
import { installPageBridge } from "../page-bridge";
import type { PageBridgeSettings } from "./host-settings";

declare const hostSettings: PageBridgeSettings;

installPageBridge(window, hostSettings.window);
