// Window ids, layers and toast texts: they live with the rules, which open windows too; this
// path stays for the screens' includes.
#pragma once

#include "rules/WindowID.h"
