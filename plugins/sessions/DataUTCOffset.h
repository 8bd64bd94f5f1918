// The data's UTC offset, found from the hour at which the week's first
// 60-minute bar opens and cached per week. One set of settings and cache per
// plug-in; each plug-in registers the two settings under its own names.
#pragma once

#include <cstdint>
#include <string_view>

#include "IndicatorInterfaceUnit.h"

extern TBooleanSetting AutoDetectDataOffset;
extern int32_t ManualDataOffset;
extern int64_t CachedWeekKey;
extern int32_t CachedDataOffset;

void DeclareDataOffsetSettings(std::string_view AutoDetectName);
// After a settings change the next bar searches again; the offset is kept.
void ForgetDetectedWeek();

int64_t WeekKey(TDateTime Time);
// Offset in hours (data time = UTC + offset) of a week opening at Time.
int32_t WeekOpenOffset(TDateTime WeekOpenTime);
int32_t DetectDataUTCOffset(int32_t BarIndex);
// The same for a bar whose open time the caller has already read.
int32_t DetectDataUTCOffsetAt(TDateTime BarOpenTime);
TDateTime BarTimeUTC(TDateTime BarOpenTime);
