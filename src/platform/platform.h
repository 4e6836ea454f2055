// Stand-ins for the Windows services the program was written against.
#pragma once

#include "codepage.h"
#include "files.h"
#include "itemlist.h"
#include "prompts.h"
#include "vbnum.h"
