// A decoder giving up what its start left it beyond the filter's wall: a decoder of a program run as
// root becomes nobody, every decoder keeps no capability (in any namespace), and each one enters a new
// user namespace and a new network namespace of its own where the kernel allows them, so that even a
// call past the filter would find no network and no one's rights.
#pragma once

// False when a capability is still held afterwards (the decoder then must not serve). Namespaces the
// kernel refuses are gone without; the filter alone stands then.
bool GiveUpDecoderPrivileges();
