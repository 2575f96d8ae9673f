// The Firestore handle, created when a view's data module first loads this module.
// One-shot reads and writes only, so the lite SDK: plain REST, nothing cached between runs.
import { connectFirestoreEmulator, getFirestore } from "firebase/firestore/lite";
import { app, emulators } from "./firebase";
// Requests carry the signed-in student's token only once the Authentication handle exists.
import "./auth";

export const firestore = getFirestore(app);
if (emulators) connectFirestoreEmulator(firestore, emulators.firestore.host, emulators.firestore.port);
