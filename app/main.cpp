// SPDX-License-Identifier: GPL-3.0-or-later
// Entry point of the tarv executable.
#include "app/startup.h"

int main(int argc, char* argv[]) { return runTarv(argc, argv); }
