// The Cloud Functions handle, created when this module is first loaded (the first access check of
// a signed-in student).
import { connectFunctionsEmulator, getFunctions } from "firebase/functions";
import { app, emulators } from "./firebase";
// Requests carry the signed-in student's token only once the Authentication handle exists.
import "./auth";

export const functions = getFunctions(app);
if (emulators) connectFunctionsEmulator(functions, emulators.functions.host, emulators.functions.port);
