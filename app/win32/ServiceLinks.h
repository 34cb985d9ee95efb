// Pages of the service's sites opened in the user's browser: the hosts come from the
// "Servers" section of the run directory's ZuvoRobot.ini.
#pragma once
#include <string>
#include <string_view>

#include "webqq/transport/ServiceAddresses.h"

enum class ServiceSite { kRegistration, kSecurity };

// The site's scheme and host followed by `pathAndQuery` (which starts with "/").
std::string ServicePageAddress(const ServiceAddresses& addresses, ServiceSite site, std::string_view pathAndQuery);

// The pages the login windows link to.
std::string RegistrationPage(const ServiceAddresses& addresses);
std::string FindPasswordPage(const ServiceAddresses& addresses);
std::string LoginLimitPage(const ServiceAddresses& addresses, std::string_view qqNumber);
