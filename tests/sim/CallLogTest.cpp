#include "SimTestSupport.h"
