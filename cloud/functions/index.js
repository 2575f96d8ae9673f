// Functions of the QLM Student project (region us-central1, the SDK's default).
//   getStudentAccess     -> StudentAccess of the signed-in caller, from the enrollment roster
//   completeRelaySignIn  -> hands a custom token to the desktop client waiting on auth_callbacks/{nonce}
//   syncCourseAccess     -> on every change of a roster entry, rewrites the copy the security rules read

import { initializeApp } from "firebase-admin/app";
import { getAuth } from "firebase-admin/auth";
import { getDatabase } from "firebase-admin/database";
import { getFirestore } from "firebase-admin/firestore";
import { logger } from "firebase-functions";
import { onValueWritten } from "firebase-functions/v2/database";
import { HttpsError, onCall } from "firebase-functions/v2/https";

import {
  COURSE_ACCESS_PATH,
  ENROLLMENTS_PATH,
  courseAccessRecord,
  enrollmentKey,
  studentAccessFromRoster,
  verifiedEmailOf,
} from "./src/enrollment.js";
import { AUTH_CALLBACKS_PATH } from "./src/callbacks-path.js";
import { NOT_PENDING_MESSAGE, RelayRefusal, checkRelayRequest, completePendingCallback } from "./src/relay.js";

initializeApp();

export const getStudentAccess = onCall(async (request) => {
  if (!request.auth) {
    throw new HttpsError("unauthenticated", "Sign in to check your enrollment.");
  }
  const email = verifiedEmailOf(request.auth.token);
  if (email === null) return studentAccessFromRoster(null);
  const entry = await getDatabase().ref(`${ENROLLMENTS_PATH}/${enrollmentKey(email)}`).get();
  return studentAccessFromRoster(entry.val());
});

// The rules of both databases decide who reads a course's lessons, recordings, live session
// and broadcasts from course_access/{emailKey}, this function's copy of the roster.
export const syncCourseAccess = onValueWritten(`/${ENROLLMENTS_PATH}/{emailKey}`, async (event) => {
  const key = event.params.emailKey;
  const record = courseAccessRecord(event.data.after.val());
  const copy = getFirestore().doc(`${COURSE_ACCESS_PATH}/${key}`);
  await Promise.all([getDatabase().ref(`${COURSE_ACCESS_PATH}/${key}`).set(record), record === null ? copy.delete() : copy.set(record)]);
});

export const completeRelaySignIn = onCall(async (request) => {
  let checked;
  try {
    checked = checkRelayRequest(request.auth, request.data, Math.floor(Date.now() / 1000));
  } catch (error) {
    if (error instanceof RelayRefusal) {
      // The uid is enough to trace a refusal; nonces and addresses stay out of the log.
      logger.warn("Relay request refused", { code: error.code, uid: request.auth?.uid ?? null });
      throw new HttpsError(error.code, error.message);
    }
    throw error;
  }

  const customToken = await getAuth().createCustomToken(checked.uid);
  const node = getDatabase().ref(`${AUTH_CALLBACKS_PATH}/${checked.nonce}`);
  const outcome = await whileLoaded(node, () =>
    node.transaction((current) => completePendingCallback(current, customToken), undefined, false),
  );
  const stored = outcome.snapshot.val();
  if (!outcome.committed || stored === null || stored.token !== customToken) {
    logger.warn("Relay request refused", { code: "failed-precondition", uid: checked.uid });
    throw new HttpsError("failed-precondition", NOT_PENDING_MESSAGE);
  }
  return { delivered: true };
});

// A transaction starts from the locally known value, which is "absent" until the node has
// been loaded; listening first makes its first run see the stored value, so an absent node
// is refused without writing anything.
async function whileLoaded(ref, work) {
  let onValue;
  const loaded = new Promise((resolve, reject) => {
    onValue = () => resolve();
    ref.on("value", onValue, reject);
  });
  try {
    await loaded;
    return await work();
  } finally {
    ref.off("value", onValue);
  }
}
