#include "providerjoin/providerjoin.h"

namespace tovrik::providerjoin {

// Routing arrives with the analyzer descriptor table; until then no plan is made.
std::vector<Plan> Route(const JoinInput&) { return {}; }

}  // namespace tovrik::providerjoin
