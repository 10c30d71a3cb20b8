// Placeholder until this piece is written; returns a refusal so the module links and loads.
#include "sdk/TbSdkOperations.h"
