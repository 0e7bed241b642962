// omb index: the dataset index of a folder of data files.
#pragma once

#include "options.h"

// omb index FOLDER [--pattern P] [--name N] [--qualifier Q] [--out DIR]
int buildIndex(const Options& options);
