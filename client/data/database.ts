// The Realtime Database handle, created when this module is first loaded: by a view's data module,
// or by the sign-in relay once a link is requested.
import { connectDatabaseEmulator, forceWebSockets, getDatabase } from "firebase/database";
import { app, emulators } from "./firebase";
// Requests carry the signed-in student's token only once the Authentication handle exists.
import "./auth";

// In the local build the database must be reached over WebSocket from the first try: after one
// failed socket the SDK remembers it and falls back to long polling, which loads scripts from the
// database host that the page's content policy refuses.
if (emulators) forceWebSockets();
export const database = getDatabase(app);
if (emulators) connectDatabaseEmulator(database, emulators.database.host, emulators.database.port);
