// Entry of the script the host injects into the bridge's isolated world (built on its own, not
// part of the client's bundle).
import { installRelay, type RelayScope } from "../relay";
import type { RelaySettings } from "./host-settings";

declare const hostSettings: RelaySettings;

installRelay(window as RelayScope, hostSettings.key);
