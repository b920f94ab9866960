// The five signals of the change notifications. Each is made on its first use and lives
// until the program ends; connection order is call order. A signal guards its listener list
// with its own mutex, so listeners may connect or disconnect while another thread fires.
#pragma once

#include "model/program/Notifications.h"

#include <boost/signals2/signal.hpp>

namespace halmora::model
{
using ProjectSignal = boost::signals2::signal<void(ProjektInfo*, ProjektInfo*, NotifyType, NotifySource)>;
using TrackSignal = boost::signals2::signal<void(ProjektInfo*, SampleInfo*, NotifyType, NotifySource)>;
using ObjectSignal = boost::signals2::signal<void(ProjektInfo*, PlayListEntry*, NotifyType)>;
using ProjectEventSignal = boost::signals2::signal<void(ProjektInfo*, NotifyType)>;
using GlobalSignal = boost::signals2::signal<void(NotifyType, NotifySource)>;

ProjectSignal& ProjectChangedSignal();
TrackSignal& TrackChangedSignal();
ObjectSignal& ObjectChangedSignal();
ProjectEventSignal& ProjectEventOccurredSignal();
GlobalSignal& GlobalEventSignal();
} // namespace halmora::model
