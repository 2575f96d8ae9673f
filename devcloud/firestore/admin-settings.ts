// firebase-admin's Firestore normally speaks gRPC, which this service does not.
// With preferRest it switches to Google's REST client, which talks to this
// service fine once FIRESTORE_EMULATOR_HOST is set, but still looks for Google
// credentials unless it is handed an auth object. The stub below needs none and
// presents the emulators' server credential ("owner"), which no security rule binds.
//
//   process.env.FIRESTORE_EMULATOR_HOST = "127.0.0.1:8181";
//   const db = getFirestore(app); db.settings(localAdminFirestoreSettings());

export function localAdminFirestoreSettings(projectId = "demo-qlm"): Record<string, unknown> {
  const headers = { authorization: "Bearer owner" };
  const client = { getRequestHeaders: async () => headers, getRequestMetadata: async () => ({ headers }) };
  return {
    preferRest: true,
    auth: {
      getClient: async () => client,
      getProjectId: async () => projectId,
      getUniverseDomain: async () => "googleapis.com",
      universeDomain: "googleapis.com",
    },
  };
}
