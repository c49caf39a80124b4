#pragma once

#include <QString>

// Why a call on a file or folder failed, in German, for messages that administrators
// and users read: the C library's texts follow the process's locale, which a service
// rarely has set to German. The common reasons are said in German; any other keeps the
// system's text with its number, so that it can still be looked up.
namespace korvexd::csv {

QString fileError(int errorNumber);

} // namespace korvexd::csv
