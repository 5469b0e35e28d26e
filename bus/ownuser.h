#pragma once

#include <optional>

// The user this program runs as, as the message bus names its callers; nothing where the
// system has no such number.
namespace OwnUser {

std::optional<unsigned> id();

} // namespace OwnUser
