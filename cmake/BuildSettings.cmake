# Values fixed when the application is built. Override any of them with -D on the cmake line.
set(RDK_PRODUCT_NAME "Roamdesk" CACHE STRING "Product name")
set(RDK_VERSION "2.0.0-beta.11" CACHE STRING "Application version shown in About and passed to the manager")
set(RDK_BUNDLE_ID "io.roamdesk.app.v2" CACHE STRING "Application id (GApplication id, login item label)")
set(RDK_NODE_DOWNLOAD_URL "https://nodejs.org/" CACHE STRING "Node.js download site named in the discovery failure texts")
# The manager runner's fallback resolves ../../app-tools/roamdesk-ui-manager.js from this folder,
# which must exist; tools/manager/desktop/app mirrors the app's folder, so the fallback finds the
# manager stand-in at tools/manager/app-tools.
set(RDK_DEV_CHECKOUT_DIR "${CMAKE_SOURCE_DIR}/tools/manager/desktop/app" CACHE PATH
    "Development checkout location; the manager script is looked up at ../../app-tools from here")
# Release and package builds turn this off: an installed app never looks into a checkout.
option(RDK_DEV_CHECKOUT_FALLBACK "Look for the manager script in RDK_DEV_CHECKOUT_DIR when the resources lack it" ON)
# Where an installed app finds what the service ships (install script, manager script, Node.js runtime).
set(RDK_RESOURCE_DIR "/usr/lib/roamdesk" CACHE PATH "Resource directory of the installed app")
set(RDK_PUBLIC_ACCESS_BASE_URL "https://access.roamdesk.io" CACHE STRING "Origin of the phone web app (QR payload base)")
set(RDK_BACKEND_PROJECT_URL "https://roamdeskproject0001.supabase.co" CACHE STRING "Hosted account backend project URL")
set(RDK_BACKEND_PUBLISHABLE_KEY "sb_publishable_roamdesk_demo_key_0000000000000" CACHE STRING
    "Publishable client key of the hosted backend (46 characters)")
set(RDK_ACCOUNT_CLAIM_URL "https://roamdesk.io/account" CACHE STRING "Page where a user obtains an account")
set(RDK_BACKEND_ORIGIN_PATTERN "*.supabase.co" CACHE STRING
    "Host pattern of the backend's project subdomains, admitted by the panel's connect-src")

configure_file(${CMAKE_SOURCE_DIR}/src/core/build_settings.h.in ${CMAKE_BINARY_DIR}/generated/build_settings.h @ONLY)
