#include "guitestsupport.h"
