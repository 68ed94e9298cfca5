/*
 * Converts a tape's two names between QString and the record's fixed arrays, zero-filling what a
 * name leaves.
 */
#include "printer/ModelInfo.h"

QString _TAPELIST::MetricName() const { return FixedToString(metricName); }
QString _TAPELIST::InchName() const { return FixedToString(inchName); }
void _TAPELIST::SetMetricName(const QString& name) { StringToFixed(metricName, name); }
void _TAPELIST::SetInchName(const QString& name) { StringToFixed(inchName, name); }
