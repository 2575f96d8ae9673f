#pragma once
// Registry of terminal sessions, keyed by session id.

namespace qlm::pty {

class PtyMap {};

}  // namespace qlm::pty
