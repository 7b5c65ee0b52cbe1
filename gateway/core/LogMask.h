#pragma once
// What the log writes in place of a secret (a password, a ticket, a login answer). Secrets are
// masked where they are written; the log itself never rewrites a line.

inline constexpr char kLogMask[] = "********";
