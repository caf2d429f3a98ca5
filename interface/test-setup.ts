// Unit tests run on Node: an in-memory IndexedDB stands in for the browser's.
import 'fake-indexeddb/auto';
