/*
 * Maps a worker's number to a search profile, and a profile to its reduction change and its name.
 */
#include "U_SearchProfile.h"

#include <algorithm>

TSearchProfile HelperSearchProfile(int workerID, int threadCount, bool asymmetricSMP, TSmpProfileMix mix) {
  // With 8 threads first is 4: workers 4 and 5 become conservative, 6 and 7 aggressive in the
  // mixed case. With 2 threads no worker qualifies.
  const int first = std::max(2, (threadCount + 1) / 2);
  if (!asymmetricSMP || workerID < first || workerID >= threadCount) return spNormal;
  switch (mix) {
    case smConservative: return spConservative;
    case smAggressive: return spAggressive;
    case smMixed: break;
  }
  return workerID - first < (threadCount - first + 1) / 2 ? spConservative : spAggressive;
}

int SearchProfileLMRDelta(TSearchProfile profile) {
  switch (profile) {
    case spConservative: return -1;
    case spAggressive: return 1;
    case spNormal: break;
  }
  return 0;
}

std::string SearchProfileName(TSearchProfile profile) {
  switch (profile) {
    case spConservative: return "CONSERVATIVE";
    case spAggressive: return "AGGRESSIVE";
    case spNormal: break;
  }
  return "NORMAL";
}
