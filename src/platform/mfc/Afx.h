// The class library's base without windows: objects and run-time classes, strings,
// points and rectangles, collections, times, files, archives, exceptions and locks.
#pragma once

#include "platform/mfc/Archive.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/Collections.h"
#include "platform/mfc/Exceptions.h"
#include "platform/mfc/File.h"
#include "platform/mfc/Internet.h"
#include "platform/mfc/Geometry.h"
#include "platform/mfc/Object.h"
#include "platform/mfc/Sync.h"
#include "platform/mfc/Time.h"
