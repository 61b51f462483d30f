const osName = __TEMPLATE_os_name__;
void osName;
