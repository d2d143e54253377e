/*
 * Tests the portal request helpers: the request path is built from the caller's unique bus name
 * with the leading colon dropped and every dot turned into an underscore, followed by the token;
 * means_no_portal accepts only full D-Bus error names that say the service, method, interface or
 * object is absent, so a matching suffix under another prefix or an empty name is not accepted.
 */
#include "portal_request.h"

#include <gtest/gtest.h>

namespace zarnu::platform {
namespace {

TEST(PortalRequest, PathIsPredictedFromTheCallersNameAndToken) {
  EXPECT_EQ(portal_request_path(":1.42", "zarnu_7_ab12"), "/org/freedesktop/portal/desktop/request/1_42/zarnu_7_ab12");
  EXPECT_EQ(portal_request_path(":1.2.3", "t"), "/org/freedesktop/portal/desktop/request/1_2_3/t");
}

TEST(PortalRequest, ErrorsThatMeanThereIsNoSuchPortal) {
  for (const char* name : {"org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.NameHasNoOwner",
                           "org.freedesktop.DBus.Error.UnknownMethod", "org.freedesktop.DBus.Error.UnknownInterface",
                           "org.freedesktop.DBus.Error.UnknownObject", "org.freedesktop.DBus.Error.Spawn.ChildExited"})
    EXPECT_TRUE(means_no_portal(name)) << name;
  for (const char* name : {"org.freedesktop.DBus.Error.NoReply", "org.freedesktop.DBus.Error.AccessDenied",
                           "org.freedesktop.portal.Error.NotAllowed", "org.example.Error.UnknownMethod", ""})
    EXPECT_FALSE(means_no_portal(name)) << name;
}

}  // namespace
}  // namespace zarnu::platform
