#include "tests/cellfile/RecordingExporter.h"

#include <gtest/gtest.h>
