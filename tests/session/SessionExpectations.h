#pragma once

#include "tests/session/SessionHarness.h"

#include <QImage>

#include <string>
#include <vector>

namespace pivrel::test {

long CountOf(const std::vector<std::string> &events, const std::string &name);

// Exactly one OnDisconnected, and an OnConnected (when there was one) before it.
void ExpectOrderedEnd(const SessionHarness &h, bool connected);

// Pixels of the simulated phone's screen (a frame of the given size) that the
// painted picture shows wrong, away from colour edges (compression blurs them)
// and from the moving bottom bar.
int WrongPixels(const QImage &image, QSize frame);

// Waits until the simulated server logged the control message (lower-case hex).
bool HasMessage(const SessionHarness &h, const std::string &hex);

} // namespace pivrel::test
