/*
 * Builds the address of a page on one of the service's sites by choosing the registration or
 * security host from the given addresses and appending a fixed path and query. The three page
 * helpers only fix the site and the path.
 */
#include "app/win32/ServiceLinks.h"

std::string ServicePageAddress(const ServiceAddresses& addresses, ServiceSite site, std::string_view pathAndQuery) {
  // Any site other than kRegistration picks the security host.
  const std::string& host = site == ServiceSite::kRegistration ? addresses.registration : addresses.security;
  return host + std::string(pathAndQuery);
}

std::string RegistrationPage(const ServiceAddresses& addresses) {
  return ServicePageAddress(addresses, ServiceSite::kRegistration, "/");
}

std::string FindPasswordPage(const ServiceAddresses& addresses) {
  return ServicePageAddress(addresses, ServiceSite::kSecurity,
                            "/cn2/findpsw/pc/pc_find_pwd_input_account?pw_type=0&aquin=");
}

std::string LoginLimitPage(const ServiceAddresses& addresses, std::string_view qqNumber) {
  // The number is appended to the query exactly as given.
  return ServicePageAddress(addresses, ServiceSite::kSecurity,
                            "/cn2/login_limit/limit_detail_v2?account=" + std::string(qqNumber));
}
