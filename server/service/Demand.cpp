/*
 * Builds a call's demand: its access, plus the company read by args::company when the values reach
 * the company index.
 */
#include "service/Demand.h"

#include "service/Arguments.h"

using namespace Qt::Literals::StringLiterals;

namespace korvexd {

Demand demandOf(Access access, qsizetype company, const QVariantList& values)
{
    Demand demand{access, {}};
    if (company != NoCompany && company < values.size())
        demand.companies.append(args::company(values, company, u"Firma"_s));
    return demand;
}

} // namespace korvexd
