// A stable text picture of the score model, for the developer tool and tests.
#pragma once

#include <QByteArray>

namespace lumi {

// Header texts, the settings a score file carries, part tables, settings and
// line records, line texts and every non-empty cell with all its fields.
QByteArray dumpModel();

}  // namespace lumi
