#include "GatewaySim.h"
