#include "Nimbrel.h"

namespace mavelo
{

ParamValueList Nimbrel::smartScanTargets (const SmartScanResult&)
{
    return {};
}

} // namespace mavelo
