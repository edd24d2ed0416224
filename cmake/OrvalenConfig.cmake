# Settings fixed at build time. Each has a cache variable for its default and can be
# overridden at run time by the environment variable of the same name (see AppConfig).
set(ORVALEN_SERVICE_URL "" CACHE STRING "Base URL of the maker's web service (empty: online services off)")
set(ORVALEN_SERVICE_SIGN "" CACHE STRING "Value of the request header 'sign' (kept out of the repository)")
set(ORVALEN_WECHAT_APP_ID "" CACHE STRING "WeChat application id for the QR sign-in")
set(ORVALEN_WECHAT_QR_URL "https://open.weixin.qq.com/connect/qrconnect" CACHE STRING "WeChat QR-connect address")
set(ORVALEN_WEBDAV_PRESET_1 "https://dav.jianguoyun.com/dav/" CACHE STRING "First preset WebDAV endpoint")
set(ORVALEN_WEBDAV_PRESET_2 "https://webdav.123pan.cn/webdav/" CACHE STRING "Second preset WebDAV endpoint")
set(ORVALEN_FEEDBACK_QQ "" CACHE STRING "Feedback contact: QQ group")
set(ORVALEN_FEEDBACK_EMAIL "" CACHE STRING "Feedback contact: e-mail")
set(ORVALEN_WEATHER_URL "" CACHE STRING "Base URL of the weather service (empty: no weather look-up)")
