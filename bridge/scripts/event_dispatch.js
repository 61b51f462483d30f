window.__internal_unstable_listeners_function_id__({event: __RAW_event__, payload: __RAW_payload__}, __RAW_event_ids__)
