// The Cloud Storage handle. No view uses it; the entry module loads this module once the first
// screen has been drawn, so the handle exists from start-up on without delaying that screen.
import { connectStorageEmulator, getStorage } from "firebase/storage";
import { app, emulators } from "./firebase";

export const storage = getStorage(app);
if (emulators) connectStorageEmulator(storage, emulators.storage.host, emulators.storage.port);
