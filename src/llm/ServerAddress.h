// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// A server address as the user may type it, password and all.
namespace ServerAddress {

// The address as errors, traces and status lines show it: a password in it
// reads "***" (http://alice:***@host/v1); the rest stays as typed.
QString shown(const QString &address);

// Any text with the address's password masked wherever the address appears.
QString masked(const QString &text, const QString &address);

// A warning when a key or a password would cross the network unencrypted
// (plain http to a host that is not this machine); empty otherwise.
QString plainHttpWarning(const QString &address, bool sendsKey);

} // namespace ServerAddress
