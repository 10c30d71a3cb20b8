// Placeholder until this piece is written; returns a refusal so the module links and loads.
#include "host/HalconServices.h"
