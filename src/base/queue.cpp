/*
 * Defines the error that Push and Pop return after Close.
 */
#include "base/queue.h"

namespace tovrik::base {

const Error kErrQueueClosed = NewSentinel("queue closed");

}  // namespace tovrik::base
