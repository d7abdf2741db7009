#include "U_ProgramWindows.h"

TWindowServices MakeWindowServices() {
  TWindowServices services;
  return services;
}
